// Builds the ApplicationContext from the program's constants; runs once, on the context thread.
#pragma once

#include "context/application_context.hpp"
#include "context/built_in_texts.hpp"

namespace quillmere {

// Either the complete record or a velto::FatalError from the first built-in text that fails to
// parse ("called `Result::unwrap()` on an `Err` value: " and the diagnostic, at src/main:10:10).
ApplicationContext build_application_context(const BuiltInTexts& texts);

// With the program's own texts.
ApplicationContext build_application_context();

}  // namespace quillmere
