// The secret every page request must carry: 16 bytes from the system's entropy source, drawn
// once per launch, as 20 characters of Z85.
#pragma once

#include <string>
#include <string_view>

namespace velto {

class BridgeKey {
  public:
    // Throws FatalError when the entropy source fails.
    static BridgeKey draw();

    std::string_view text() const { return text_; }

  private:
    explicit BridgeKey(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace velto
