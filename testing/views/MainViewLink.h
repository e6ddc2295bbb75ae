#pragma once
// The window of a main test view, for code that posts to it without knowing its class.
#include "framework/WindowHandle.h"

class CRVKMainView;

rvk::framework::WindowHandle MainViewWindow(CRVKMainView* view);
