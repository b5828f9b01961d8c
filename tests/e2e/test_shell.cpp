/*
 * Builds the shell inputs a test app runs with, and ends such an app with the shell's status.
 */
#include "test_shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"

namespace velto::e2e {

ShellInputs test_shell_inputs(std::string_view address, std::string title, TestPages pages,
                              quillmere::AccessRules rules) {
    quillmere::WindowSettings window;
    window.label = "main";
    window.url = quillmere::read_window_url(address);
    window.title = std::move(title);
    ShellInputs inputs;
    inputs.product_name = "Quillmere";
    inputs.version = "3.1.54";
    inputs.windows.push_back(std::move(window));
    // The handler drops the first argument and hands only the request to the test's pages.
    inputs.own_pages = [pages = std::move(pages)](std::string_view,
                                                  const platform::SchemeRequest& request) {
        return pages(request);
    };
    auto context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    context->access_rules = std::move(rules);
    inputs.context = std::move(context);
    return inputs;
}

void exit_with(const std::expected<int, ShellError>& status) {
    if (!status) {
        std::fprintf(stderr, "running the application failed: %s\n",
                     status.error().message.c_str());
    }
    // _Exit skips the normal exit path, so all streams are flushed first, or buffered output such
    // as the reason above would be lost.
    std::fflush(nullptr);
    std::_Exit(status ? *status : 101);
}

}  // namespace velto::e2e
