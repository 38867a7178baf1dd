// Tests of the panel subsystem.
#include <gtest/gtest.h>
