#pragma once
// The UpdateAllViews hint bits, one per kind of change.
#include <cstdint>

enum ViewHint : uint32_t {
    HINT_DISC_INFO = 0x1,
    HINT_TOC = 0x2,
    HINT_VOLUME_DESCRIPTOR = 0x4,
    HINT_ISRC_START = 0x8,
    HINT_CLEAR_GRAPHS = 0x10,
    HINT_GRADE = 0x20,
    HINT_SKEW = 0x100,
    HINT_POSTGAP = 0x200,
    HINT_VERIFY = 0x400,
    HINT_RESCALE = 0x800,
    HINT_SUMMARY = 0x1000,
    HINT_CONTROLS = 0x2000,
    HINT_FORM_DATA = 0x4000,
    HINT_CD_TEXT = 0x8000,
};
