// Tests of the resources subsystem.
#include <gtest/gtest.h>
