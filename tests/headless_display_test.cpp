// The display without a clock that tests and intro-record run the intro on.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "display/headless/headless_display.hpp"

namespace {

using display::HeadlessDisplay;

// The listener runs inside the wait itself, and by then refreshCount() already includes the
// refresh being handed over. Both kinds of wait show one refresh; the palette write shows none, so
// the list ends as 1, 2.
TEST(HeadlessDisplay, HandsEveryRefreshToItsListenerAsItIsShown) {
  HeadlessDisplay display;
  std::vector<std::uint64_t> numbers;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    numbers.push_back(refresh.number);
    EXPECT_EQ(refresh.number, display.refreshCount());
  });
  display.waitForNextRefresh();
  display.waitForRetrace();
  display.writePaletteRegisters(display.dacPalette());
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2}));
}

TEST(HeadlessDisplay, StopsAtTheRefreshLimit) {
  HeadlessDisplay::Options options;
  options.refreshLimit = 3;
  HeadlessDisplay display(std::move(options));
  display.waitForNextRefresh();
  display.waitForNextRefresh();
  // With a limit of 3 two waits return normally and the third throws instead of returning.
  EXPECT_THROW(display.waitForNextRefresh(), display::RefreshLimitReached);
}

TEST(HeadlessDisplay, ConsoleTextStopsAtTheDollarAndAlsoGoesToTheConsoleStream) {
  std::ostringstream console;
  HeadlessDisplay::Options options;
  options.console = &console;
  HeadlessDisplay display(std::move(options));
  display.printToConsole("AB\r\nC$D");
  // The carriage return does not reach the stream, so "\r\n" arrives as a single "\n", while on
  // the text screen the C starts row 1 at column 0.
  EXPECT_EQ(console.str(), "AB\nC");
  EXPECT_EQ(display.textScreen().character(0, 1), 'B');
  EXPECT_EQ(display.textScreen().character(1, 0), 'C');
  EXPECT_EQ(display.textScreen().character(1, 1), ' ');
}

TEST(HeadlessDisplay, ExitToDosEndsTheRunWithItsCode) {
  HeadlessDisplay display;
  try {
    display.exitToDos(7);
    // Reached only if exitToDos returns, since ProgramExit leaves the try block before it.
    FAIL() << "exitToDos returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 7);
  }
}

}  // namespace
