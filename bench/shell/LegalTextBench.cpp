// The legal page's HTML to readable text, for a 4 KB and a 400 KB page. The page mixes the
// usual markup with what would make a backtracking matcher slow: opening tags and "<"
// without ">", scripts without an end, long runs of spaces. The time per byte should stay
// flat: the 400 KB page should cost at most 120 times the 4 KB one.

#include "shell/LegalDocument.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString page(qsizetype bytes) {
    const QString chunk = QStringLiteral(
        "<section><h2 class=\"t\">第3条（禁止事項）</h2><p>利用者は、次の行為をしてはなりません。&nbsp;&amp;lt;注&amp;gt;</p>"
        "<ul><li>法令に反する行為</li><LI>他人の権利を侵害する行為 &#x3042;&#12354;</LI></ul>"
        "<table><tr><th>項目</th><td>内容</td></tr></table>a<br>b<br class=\"x\">c"
        "<script>var a = 1 < 2;</script>   \t   \n\n\n\n  1 < 2 <h1 <li \n</section>\n");
    const QString tail = QStringLiteral("<script> <style> <main <h2 ") + QString(200, QLatin1Char(' ')) + QStringLiteral("<<<<");
    QString html = QStringLiteral("<html><body><main>");
    while (html.toUtf8().size() < bytes - 400)
        html += chunk + tail;
    html += QStringLiteral("</main></body></html>");
    return html;
}

void BM_HtmlToReadableText(benchmark::State& state) {
    const QString html = page(state.range(0));
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = notes::htmlToReadableText(html);
        length = text.size();
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["text_chars"] = double(length);
}

}  // namespace

BENCHMARK(BM_HtmlToReadableText)->Arg(4 * 1024)->Arg(400 * 1024)->Unit(benchmark::kMicrosecond);
