// The replaceable transport to the maker's online service. The desktop program
// installs the HTTPS one; tests install fakes.
#pragma once

namespace loomaris::service {

class ServiceTransport {
 public:
  virtual ~ServiceTransport() = default;
};

}  // namespace loomaris::service
