#pragma once
// The application of a program with windows: the framework's application on a Qt Widgets
// application, whose message boxes are real Qt boxes.
#include "framework/Application.h"

namespace rvk::framework {

class WidgetApplication : public Application {
public:
    WidgetApplication(int& argc, char** argv);
    ~WidgetApplication();
};

} // namespace rvk::framework
