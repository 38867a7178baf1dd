// Tests of the palette subsystem.
#include <gtest/gtest.h>
