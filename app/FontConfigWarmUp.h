#pragma once

#include <thread>

// The font configuration of the system, read on a thread of its own while the
// application connects to the display. Reading it (dozens of configuration
// files) is the larger part of the first text the window lays out; Qt later
// finds it already loaded. Join the thread before any widget exists, so Qt
// never reads it a second time alongside.
std::thread startFontConfigWarmUp();
