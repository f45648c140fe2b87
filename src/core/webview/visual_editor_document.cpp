/*
 * Builds the HTML page of the visual editor as one string: a policy, a style sheet, an empty
 * editable area and two scripts that carry the same nonce. The text is not in that string. The
 * page script fetches it from the bridge object once the web channel connects, puts it into the
 * area, and from then on reports edits, focus and scrolling through the same object.
 */
#include "core/webview/visual_editor_document.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace vardek {

namespace {

// The body is the scroll container, since html hides its overflow, so the page script reads
// scrollTop from the body. The minimum height of #ed makes presses below a short text still land
// in it.
constexpr char kStyle[] = R"css(
html { height: 100%; overflow: hidden; color-scheme: light; }
body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: auto;
       font: 15px/1.45 system-ui, sans-serif; background: #fff; color: #171717; }
::-webkit-scrollbar { width: 10px; height: 10px; }
::-webkit-scrollbar-track { background: #f3f2f0; }
::-webkit-scrollbar-thumb { background: #d9d6d2; border-radius: 4px; }
::-webkit-scrollbar-thumb:hover { background: #8a8a8a; }
::-webkit-scrollbar-button { display: none; width: 0; height: 0; }
#ed { box-sizing: border-box; min-height: 100%; padding: 12px; outline: none; }
img { max-width: 100%; }
table { width: 100%; border-collapse: collapse; margin: 12px 0; }
td, th { padding: 12px; vertical-align: top; }
p { margin: 0 0 8px; }
a { color: #3b5bdb; }
)css";

// Runs at once, so its element must come before it in the page. Until the channel callback sets
// bridge, call() does nothing and reports are dropped. In the callback the content goes in before
// pageReady, and the scroll report follows so that it measures the filled page. Setting innerHTML
// fires no input event, so loading is not reported as an edit. A body 900 high in a 600 view
// reports a range of 300.
constexpr char kPageScript[] = R"js(
(function () {
  var ed = document.getElementById('ed');
  if (!ed) { return; }
  var bridge = null;
  function call(name, args) {
    if (bridge && typeof bridge[name] === 'function') { bridge[name].apply(bridge, args || []); }
  }
  function caretToEnd() {
    ed.focus();
    var selection = window.getSelection();
    if (!selection) { return; }
    selection.selectAllChildren(ed);
    selection.collapseToEnd();
  }
  function reportScroll() {
    var body = document.body;
    if (!body) { return; }
    call('editorScroll', [body.scrollTop, Math.max(0, body.scrollHeight - body.clientHeight)]);
  }
  function setContent(html) {
    var text = typeof html === 'string' ? html : '';
    // DOM insertion of data; the policy keeps any handler or script in it from running.
    ed.innerHTML = text.trim() === '' ? '<p><br></p>' : text;
  }
  document.addEventListener('mousedown', function (event) {
    var target = event.target;
    if (!(target && target !== ed && ed.contains(target))) { caretToEnd(); }
    call('editorFocus');
  });
  ed.addEventListener('input', function () {
    call('visualHtml', [ed.innerHTML]);
    reportScroll();
  });
  document.body.addEventListener('scroll', reportScroll);
  if (typeof ResizeObserver === 'function') { new ResizeObserver(reportScroll).observe(ed); }
  document.body.addEventListener('wheel', function (event) { event.preventDefault(); }, { passive: false });
  if (window.qt && qt.webChannelTransport && typeof QWebChannel === 'function') {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.editor || null;
      setContent(bridge ? bridge.content : '');
      call('pageReady');
      reportScroll();
    });
  } else {
    setContent('');
  }
  reportScroll();
})();
)js";

} // namespace

QString newScriptNonce()
{
    std::array<quint32, 4> words{};
    // The system generator gives four 32-bit words, 16 bytes, which become 24 base64 characters.
    // That alphabet has no quotes, so the nonce fits the quoted policy source and the script
    // attribute unescaped.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), int(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64());
}

QString visualEditorContentSecurityPolicy(const QString &nonce)
{
    // Whatever is not listed falls back to 'none'; base-uri and form-action have no such fallback
    // and are named for that reason. Inline styles stay allowed for the page's style element and
    // for style attributes in the text. The policy holds single quotes only, because it goes into
    // a double-quoted attribute.
    return QStringLiteral("default-src 'none'; script-src 'nonce-%1'; style-src 'unsafe-inline'; "
                          "img-src https: http: data:; font-src data:; base-uri 'none'; form-action 'none'")
        .arg(nonce);
}

// All five values go into a single arg() call, which does not rescan inserted text, so a percent
// sign followed by a digit in a script or style stays as it is.
QString visualDocument(const QString &nonce, const QString &channelScript)
{
    // The policy comes first in the head, before anything it must govern.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">"
                          "<style>%2</style></head><body>"
                          "<div id=\"ed\" contenteditable=\"true\"></div>"
                          "<script nonce=\"%3\">%4</script>"
                          "<script nonce=\"%3\">%5</script>"
                          "</body></html>")
        .arg(visualEditorContentSecurityPolicy(nonce), QString::fromUtf8(kStyle), nonce, channelScript,
             QString::fromUtf8(kPageScript));
}

} // namespace vardek
