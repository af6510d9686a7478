// The stand-in engine under a real supervisor with short waits, for the suites
// of the engine, the job worker and the background threads.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sidecar/supervisor.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

using namespace std::chrono_literals;

inline const std::string kStandinEngine =
    std::string(LOOMARIS_SOURCE_DIR) + "/tests/standins/ai_engine.py";

template <typename Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

// Sets an environment variable for the life of the object.
struct EnvVar {
  EnvVar(const char* name, const std::string& value) : name(name) {
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() { unsetenv(name); }
  const char* name;
};

// The picture's size, "WxH", read by a decoder of its own: the signature, every
// chunk's CRC, and the image data inflated to the size the header gives.
inline std::string png_size(const std::filesystem::path& file) {
  const char* script =
      "import struct,sys,zlib\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "p=8;idat=b''\n"
      "while p<len(d):\n"
      " n,=struct.unpack('>I',d[p:p+4]);t=d[p+4:p+8];b=d[p+8:p+8+n]\n"
      " assert zlib.crc32(t+b)&0xffffffff==struct.unpack('>I',d[p+8+n:p+12+n])[0]\n"
      " if t==b'IHDR':w,h,depth,colour=struct.unpack('>IIBB',b[:10])\n"
      " if t==b'IDAT':idat+=b\n"
      " p+=12+n\n"
      "assert len(zlib.decompress(idat))==h*(1+w*3)\n"
      "print('%dx%d'%(w,h),end='')\n";
  return run_command("python3 -c " + shell_quote(script) + " " + shell_quote(file.string()) +
                     " 2>&1");
}

// A supervisor with short waits over the stand-in engine (or `engine`).
class Engine {
 public:
  explicit Engine(const std::string& engine = kStandinEngine) {
    setenv("LOOMARIS_SIDECAR", engine.c_str(), 1);
    state = std::make_shared<sidecar::SidecarState>();
    state->models_dir = dir.path() / "models";
    state->timings = {20ms, 100ms, 50ms, 100ms, 200ms, 50ms};
    thread = std::thread(sidecar::run_sidecar_supervisor, state);
  }
  ~Engine() {
    state->shutting_down = true;
    thread.join();
    unsetenv("LOOMARIS_SIDECAR");
    unsetenv("STANDIN_ARGS_FILE");
  }
  bool up() {
    return wait_for([&] {
      std::lock_guard lock(state->connection_mutex);
      return state->running && state->connection.has_value();
    });
  }

  TempDir dir;
  std::shared_ptr<sidecar::SidecarState> state;
  std::thread thread;
};

}  // namespace loomaris::testing
