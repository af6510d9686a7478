// Decoded samples turned into 8-bit RGB laid over white, the one form the PDF
// documents and the generated pictures' JPEG encoding both take.
#pragma once

#include <string>
#include <string_view>

#include "imaging/png_decoder.hpp"

namespace loomaris::imaging {

// RGBA samples to RGB on white: each channel (v x a + (255 - a) x 255) / 255
// with integer division; trailing bytes short of a pixel are ignored.
std::string flatten_rgba_on_white(std::string_view rgba);
// Gray samples with each value repeated three times.
std::string collect_rgb_bytes(std::string_view gray);
// Gray and alpha pairs to RGB on white, the gray value standing for all three channels.
std::string flatten_gray_alpha_on_white(std::string_view gray_alpha);

// The decoded image's samples as RGB on white, whatever their kind.
std::string rgb_on_white(DecodedPng&& png);

}  // namespace loomaris::imaging
