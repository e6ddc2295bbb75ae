/*
 * Numbers the program's messages at distinct offsets above WM_USER, so posting and receiving code
 * agree; the DVD worker posts WM_TEST_DONE as it ends.
 */
#pragma once
// The program's own window messages.
#include "framework/Messages.h"

inline constexpr uint32_t WM_PASS_DONE = rvk::framework::WM_USER + 10;
inline constexpr uint32_t WM_DISC_LOADED = rvk::framework::WM_USER + 11;
inline constexpr uint32_t WM_TEST_DONE = rvk::framework::WM_USER + 12;
inline constexpr uint32_t WM_START_TEST = rvk::framework::WM_USER + 13;
inline constexpr uint32_t WM_PRINT_ALL_DONE = rvk::framework::WM_USER + 14;
