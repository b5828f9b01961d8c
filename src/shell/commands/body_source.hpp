// Where a page's JSON body came from.
#pragma once

#include <memory>
#include <string>

namespace velto {

// The JSON text a body was read from and where in it the body sits, for the reader that must
// see what the parsed value has lost: a key given twice. No text for a raw body.
struct BodySource {
    std::shared_ptr<const std::string> text;
    std::string body;  // a JSON pointer: "" for the whole text
};

}  // namespace velto
