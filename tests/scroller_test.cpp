// Tests of the scroller subsystem.
#include <gtest/gtest.h>
