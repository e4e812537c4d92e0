#include "coach/CoachAnswerText.h"
#include "coach/NotesCoachPanel.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

// The coach chat: an answer with 64 formulas laid out and painted against one with 8
// (the counter "ratio" is the 64's time over the 8's: work that grows with the formulas
// keeps it near 8, the goal is at most 9), and a chat of 200 messages rebuilt after a
// poll that changed nothing, against its first build (the counter "ratio", at most 0.2:
// the rows are kept by id and content).

namespace {

using namespace notes;

QString answerWith(int formulas) {
    QString text = QStringLiteral("## 解説\n");
    for (int i = 0; i < formulas; ++i)
        text += QStringLiteral("- 式 %1: \\(\\frac{x^{%1}+1}{\\sqrt{y_%1}}\\) を使う\n").arg(i);
    return text;
}

double layoutAndPaint(const QString& text, int rounds) {
    QImage canvas(QSize(480, 4000), QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        CoachAnswerText answer(text);
        answer.resize(480, answer.heightForWidth(480));
        QPainter painter(&canvas);
        answer.render(&painter);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CoachAnswerTextFormulas(benchmark::State& state) {
    const QString text = answerWith(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutAndPaint(text, 1));
    if (state.range(0) == 64)
        state.counters["ratio"] = layoutAndPaint(text, 3) / std::max(1e-9, layoutAndPaint(answerWith(8), 3));
}
BENCHMARK(BM_CoachAnswerTextFormulas)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

QList<boost::json::value> chat(int count) {
    QList<boost::json::value> messages;
    for (int i = 1; i <= count; ++i) {
        boost::json::object message{{"id", i},
                                    {"role", i % 2 ? "user" : "assistant"},
                                    {"content", i % 2 ? "質問です" : "答えは \\(x^2+1\\) です。\n- 手順 **一**"},
                                    {"created_at", "2025-01-01T00:00:00Z"}};
        messages.append(message);
    }
    return messages;
}

void BM_CoachChatRebuildAfterAnUnchangedPoll(benchmark::State& state) {
    const QList<boost::json::value> messages = chat(200);
    double first = 0;
    double again = 0;
    for (auto _ : state) {
        NotesCoachPanel panel;
        panel.resize(460, 700);
        panel.close();  // no requests
        auto start = std::chrono::steady_clock::now();
        panel.merge(messages);
        panel.rebuild();
        first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        panel.merge(messages);
        panel.rebuild();
        again = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ratio"] = again / std::max(1e-9, first);
}
BENCHMARK(BM_CoachChatRebuildAfterAnUnchangedPoll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
