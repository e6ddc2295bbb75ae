/*
 * Defines the single parameter block and ring lock that the program shares.
 */
#include "TestThreadBlock.h"

TestThreadBlock g_testThreadBlock;
SampleRingLockType SampleRingLock;
