/*
 * Defines the global media mode, which starts as CD.
 */
#include "MediaMode.h"

int MediaMode = kMediaCd;
