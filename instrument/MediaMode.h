#pragma once
// The global media mode: 1 CD, 2 DVD. Every disc read and every CD test file puts it at 1;
// loading a DVD test file puts it at 2.
inline constexpr int kMediaCd = 1;
inline constexpr int kMediaDvd = 2;
extern int MediaMode;
