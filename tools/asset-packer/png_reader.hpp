#pragma once

#include <string>

#include "packer.hpp"

namespace packer {

// An 8-bit (or packed lower-depth) indexed PNG as one palette index per pixel.
Image readIndexedPng(const std::string& path);

}  // namespace packer
