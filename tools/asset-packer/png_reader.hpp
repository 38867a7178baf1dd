#pragma once

#include <cstddef>
#include <string>

#include "packer.hpp"

namespace packer {

// An indexed PNG of exactly width x height (any bit depth) as one palette index per pixel, with
// its palette. Another size is refused from the header, before pixel memory is obtained.
Image readIndexedPng(const std::string& path, std::size_t width, std::size_t height);

}  // namespace packer
