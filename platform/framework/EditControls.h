#pragma once
// What the framework's edit controls do beside holding text: tab stops in dialog units and
// the Edit menu's Copy, Cut and Paste carried out by the control that has the focus.
#include <vector>

class QPlainTextEdit;
class QWidget;

namespace rvk::framework {

// Tab stops at the given dialog units (a unit is a quarter of the font's average character
// width).
void SetEditTabStops(QPlainTextEdit* edit, const std::vector<int>& dialogUnits);

enum class EditCommand { Copy, Cut, Paste };
// Carries the command out through the focused widget when it is an edit control (line or
// multi-line) or a list control (Copy only); false when the focus is elsewhere.
bool EditCommandToFocus(EditCommand command, QWidget* within = nullptr);

} // namespace rvk::framework
