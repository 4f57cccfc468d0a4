// The calls any program on the session bus may make to the ScreenSaver service, by several
// callers, answered without a bus; the cookies a caller was handed come back now and then.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "dimmer/inhibition_table.h"
#include "dimmer/inhibit/screensaver_service.h"
#include "fuzz/call_input.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr Method kMethods[] = {
    {"Inhibit", "(ss)", "(u)"},
    {"UnInhibit", "(u)", "()"},
    {"UnInhibitHeld", "(u)", "()"},  // UnInhibit of a cookie the caller holds (or held)
    {"Inhibit", "(ss)", "(u)"},
    {"Inhibit", "(ss)", "(u)"},
    {"Vanish", "()", "()"},          // the caller leaves the bus
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InhibitionTable table(0xfffffff0u);
    std::map<std::string, std::set<std::uint32_t>> held;  // what each caller holds
    std::size_t total = 0;
    CallReader input(data, size);
    Call call;
    for (int calls = 0; calls < 2000 && input.Next(kMethods, std::size(kMethods), call); ++calls) {
        const std::string caller = ":1." + std::to_string(input.Byte() % 4);
        std::set<std::uint32_t>& mine = held[caller];
        std::string method = call.method->name;
        GVariant* params = call.params;
        std::uint32_t cookie = 0;
        if (method == "UnInhibitHeld") {
            method = "UnInhibit";
            if (!mine.empty()) {
                auto it = mine.begin();
                std::advance(it, input.Byte() % mine.size());
                cookie = *it;
                params = g_variant_ref_sink(g_variant_new("(u)", cookie));
                g_variant_unref(call.params);
            }
        }
        if (method == "UnInhibit") g_variant_get(params, "(u)", &cookie);
        if (method == "Vanish") {
            FUZZ_ASSERT(table.RemoveCaller(caller) == mine.size());
            total -= mine.size();
            mine.clear();
            g_variant_unref(params);
            continue;
        }
        GError* error = nullptr;
        GVariant* reply = ScreenSaverAnswer(table, method.c_str(), params, caller, &error);
        FUZZ_ASSERT(!reply != !error);
        if (reply) g_variant_ref_sink(reply);
        if (method == "Inhibit") {
            // Refused only past a cap; a cookie is new, never 0, and the caller's alone.
            const bool full = mine.size() >= InhibitionTable::kMaxPerCaller ||
                              total >= InhibitionTable::kMaxTotal;
            FUZZ_ASSERT(!reply == full);
            if (reply) {
                g_variant_get(reply, "(u)", &cookie);
                FUZZ_ASSERT(cookie != 0);
                for (const auto& other : held) FUZZ_ASSERT(!other.second.count(cookie));
                mine.insert(cookie);
                ++total;
            }
        } else {
            // Only the caller's own cookie ends an inhibition.
            FUZZ_ASSERT(!reply == !mine.count(cookie));
            if (reply) {
                mine.erase(cookie);
                --total;
            }
        }
        FUZZ_ASSERT(table.Size() == total);
        FUZZ_ASSERT(table.Holds(caller) == !mine.empty());
        if (reply) {
            FUZZ_ASSERT(g_variant_is_of_type(reply, G_VARIANT_TYPE(call.method->out)));
            g_variant_unref(reply);
        } else {
            g_error_free(error);
        }
        g_variant_unref(params);
    }
    return 0;
}
