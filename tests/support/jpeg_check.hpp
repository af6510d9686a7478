// JPEG files as a third-party decoder sees them: djpeg (libjpeg-turbo's
// command-line decoder) run on the bytes, with its marker listing and the
// decoded RGB samples.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/workspace_fixture.hpp"
#include "text/base64.hpp"

namespace loomaris::testing {

struct DjpegRun {
  int status = -1;
  // djpeg -verbose -verbose: the markers, the quantisation tables, the frame.
  std::string markers;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string rgb;  // width x height x 3
};

inline DjpegRun run_djpeg(const std::string& jpeg) {
  TempDir dir;
  const std::filesystem::path in = dir.path() / "in.jpg";
  const std::filesystem::path out = dir.path() / "out.ppm";
  std::ofstream(in, std::ios::binary) << jpeg;
  DjpegRun run;
  run.markers = run_command("djpeg -verbose -verbose -pnm -outfile " + shell_quote(out.string()) +
                                " " + shell_quote(in.string()) + " 2>&1",
                            &run.status);
  std::ifstream ppm(out, std::ios::binary);
  std::string magic;
  int max = 0;
  if (ppm >> magic >> run.width >> run.height >> max && magic == "P6") {
    ppm.get();
    std::ostringstream samples;
    samples << ppm.rdbuf();
    run.rgb = samples.str();
  }
  return run;
}

// The JPEG bytes of a "data:image/jpeg;base64," URL; none for anything else.
inline std::optional<std::string> jpeg_of_data_url(const std::string& url) {
  const std::string prefix = "data:image/jpeg;base64,";
  if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = text::base64_decode(url.substr(prefix.size()));
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The frame djpeg reports is a baseline one (SOF0) of three components with
// luminance sampled 2x2 and both chroma 1x1, in a JFIF 1.02 file of density
// unit 0 and 1x1, in one scan.
inline bool is_baseline_jfif_102_420(const DjpegRun& run) {
  auto has = [&](const std::string& s) { return run.markers.find(s) != std::string::npos; };
  size_t scans = 0;
  for (size_t at = run.markers.find("Start Of Scan"); at != std::string::npos;
       at = run.markers.find("Start Of Scan", at + 1)) {
    ++scans;
  }
  return run.status == 0 && has("JFIF APP0 marker: version 1.02, density 1x1  0") &&
         has("Start Of Frame 0xc0:") && has("components=3") && has("Component 1: 2hx2v q=0") &&
         has("Component 2: 1hx1v q=1") && has("Component 3: 1hx1v q=1") && scans == 1 &&
         !has("Define Restart Interval");
}

}  // namespace loomaris::testing
