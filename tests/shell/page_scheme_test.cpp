// The app's URI scheme in a real WebKit web view under Xvfb: the page's own fetch() of a command
// gets its answer, and a body over its command's limit gets 413 without the command running.
#include "page_scheme.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "ipc.h"

namespace tallywise {
namespace {

// Runs the default main context until `done` holds or twenty seconds pass.
template <typename Done>
bool runUntil(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  return done();
}

// The status of the page's POST of a JSON body of `size` bytes to /ipc/<command>.
std::optional<int> postFromThePage(WebKitWebView* view, std::size_t size, const char* command = "length") {
  std::optional<int> status;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "size", "i", static_cast<gint32>(size));
  g_variant_dict_insert(&arguments, "command", "s", command);
  webkit_web_view_call_async_javascript_function(
      view,
      "const body = `{\"pad\":\"${'x'.repeat(size - 10)}\"}`;"
      "return (await fetch(`/ipc/${command}`, {method: 'POST', body})).status;",
      -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        auto& answer = *static_cast<std::optional<int>*>(data);
        answer = value == nullptr ? -1 : jsc_value_to_int32(value);
        if (value != nullptr) g_object_unref(value);
      },
      &status);
  runUntil([&] { return status.has_value(); });
  return status;
}

TEST(PageScheme, AnswersCommandsAndRefusesBodiesOverTheLimitUnread) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (run under xvfb-run)";
  int runs = 0;
  CommandTable commands;
  commands.add(syncCommand("length", {{"pad", ArgKind::text}}, [&runs](const Json& args) -> CommandResult {
    ++runs;
    return Json(args["pad"].get<std::string>().size());
  }));
  // A command that takes more, as the usage windows' cut of a whole history does.
  Command large = syncCommand("large", {{"pad", ArgKind::text}}, [&runs](const Json&) -> CommandResult {
    ++runs;
    return Json(nullptr);
  });
  large.maxBodyBytes = 4 * kMaxIpcBodyBytes;
  commands.add(std::move(large));
  registerPageScheme(webkit_web_context_get_default(), commands);
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &loaded);
  // Any page of the scheme's origin serves: its fetches reach the same handler.
  webkit_web_view_load_uri(view, "tallywise://app/not-a-page");
  ASSERT_TRUE(runUntil([&] { return loaded; }));

  struct Case {
    std::size_t size;
    int status;
    int runs;
  };
  for (const Case& c : {Case{1000, 200, 1}, Case{kMaxIpcBodyBytes, 200, 2}, Case{kMaxIpcBodyBytes + 1, 413, 2},
                        Case{2 * kMaxIpcBodyBytes, 413, 2}}) {
    EXPECT_EQ(postFromThePage(view, c.size), c.status) << c.size;
    EXPECT_EQ(runs, c.runs) << c.size;
  }
  EXPECT_EQ(postFromThePage(view, 2 * kMaxIpcBodyBytes, "large"), 200);
  EXPECT_EQ(postFromThePage(view, 4 * kMaxIpcBodyBytes + 1, "large"), 413);
  EXPECT_EQ(runs, 3);
  g_object_unref(view);
}

}  // namespace
}  // namespace tallywise
