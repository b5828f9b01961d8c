// Gathers what the shell takes from the ApplicationContext, which it then keeps.
#pragma once

#include "context/application_context.hpp"
#include "shell/shell_inputs.hpp"

namespace velto {

ShellInputs shell_inputs_from(quillmere::ApplicationContext&& context);

}  // namespace velto
