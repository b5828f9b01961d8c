// The pages' event listeners and the delivery of native events to them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/events/event_listener_registry.hpp"

namespace velto {

// Where a delivery's script goes: evaluated in that document of the web view on the main
// thread, dropped once the document or the web view is gone. Callable from any thread.
class ScriptSink {
  public:
    virtual void evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                                      std::string script) = 0;

  protected:
    ~ScriptSink() = default;
};

class PageEvents {
  public:
    explicit PageEvents(ScriptSink& scripts) : scripts_(scripts) {}

    EventListenerRegistry& listeners() { return listeners_; }

    // To every listener of the event whose target the emission reaches.
    void emit_to(const EventTarget& target, std::string_view event, const nlohmann::json& payload);
    // One script per listening document, with the ids of its listeners that the event reaches:
    // a page that replaces the document on the way does not get it.
    void deliver(std::span<const EventRecipients> recipients, std::string_view event,
                 const nlohmann::json& payload);

  private:
    ScriptSink& scripts_;
    EventListenerRegistry listeners_;
};

}  // namespace velto
