/*
 * Builds a row of actions from a ToolBarResource, drawing each icon from the button's short text.
 * LoadToolBar stores the command id in each action's data, and ButtonIds and ButtonAction read it
 * back from there, so no separate table has to be kept in step.
 */
#include "framework/CToolBar.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace rvk::framework {

namespace {

// The button's bitmap: its face text in the bar's font, fitted to the button size.
QIcon FaceIcon(const QWidget& bar, const ToolBarButton& button, int width, int height) {
    QPixmap pixmap(width, height);
    // A new pixmap's contents are undefined, so it is cleared before the text is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = bar.font();
    // A height of 15 gives 12-pixel text; very low buttons stay at 8.
    font.setPixelSize(std::max(8, height - 3));
    painter.setFont(font);
    painter.setPen(bar.palette().color(QPalette::ButtonText));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromStdString(button.face));
    return QIcon(pixmap);
}

} // namespace

CToolBar::CToolBar() {
    setMovable(false);
    setFloatable(false);
}

CToolBar::~CToolBar() = default;

bool CToolBar::Create(QWidget* parent) {
    if (!parent) return false;
    setParent(parent);
    return true;
}

bool CToolBar::LoadToolBar(const ToolBarResource& resource,
                           std::function<void(unsigned)> onCommand) {
    // Checked before clear, so a refused resource leaves the present buttons in place.
    if (resource.buttonWidth <= 0 || resource.buttonHeight <= 0) return false;
    clear();
    setIconSize(QSize(resource.buttonWidth, resource.buttonHeight));
    for (const ToolBarButton& button : resource.buttons) {
        if (button.id == 0) {
            addSeparator();
            continue;
        }
        QAction* action =
            addAction(FaceIcon(*this, button, resource.buttonWidth, resource.buttonHeight),
                      QString::fromStdString(button.toolTip));
        action->setData(button.id);
        action->setToolTip(QString::fromStdString(button.toolTip));
        action->setStatusTip(QString::fromStdString(button.prompt));
        const unsigned id = button.id;
        // The lambda holds its own copies of onCommand and id, since clicks come long after the
        // resource and the arguments may be gone.
        connect(action, &QAction::triggered, this, [onCommand, id] {
            if (onCommand) onCommand(id);
        });
    }
    return true;
}

std::vector<unsigned> CToolBar::ButtonIds() const {
    std::vector<unsigned> ids;
    for (QAction* action : actions())
        ids.push_back(action->isSeparator() ? 0u : action->data().toUInt());
    return ids;
}

QAction* CToolBar::ButtonAction(unsigned id) const {
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
    return nullptr;
}

} // namespace rvk::framework
