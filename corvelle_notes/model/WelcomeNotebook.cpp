/*
 * Builds the starter notebook from fixed texts and one highlighter stroke, without reading any
 * file. The objects are made from the inside out: text boxes and ink go into a page, the page into
 * the notebook. Each call makes new objects, so changing one result leaves the next one as written
 * here.
 */
#include "model/WelcomeNotebook.h"

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QStringList>

namespace notes {

namespace {

constexpr quint32 kTitleGreen = 0xFF264E45;
constexpr quint32 kBodyInk = 0xFF333E39;
constexpr quint32 kMuted = 0xFF68756D;

// All boxes share the value 64, which is also the x at which the highlighter line starts; only the
// text, colour and y differ. The lines become one text, so an empty QString in the list gives a
// blank line within the same box.
NoteTextPtr textBox(const QStringList& lines, quint32 color, double y) {
    return std::make_shared<NoteText>(lines.join(QLatin1Char('\n')), color, 64, y);
}

}  // namespace

NotebookPtr welcomeNotebook() {
    QList<NoteTextPtr> texts{
        textBox({QStringLiteral("Quillvane")}, kTitleGreen, 72),
        textBox({QStringLiteral("考える。書く。つながる。")}, kTitleGreen, 145),
        textBox({QStringLiteral("あなたの考えに、余白を。")}, kBodyInk, 260),
        textBox({QStringLiteral("01   ペンで自由に書いてみよう"), QString(), QStringLiteral("02   写真やPDFに書き込もう"),
                 QString(), QStringLiteral("03   ページを増やして、一冊にしよう")},
                kBodyInk, 380),
        textBox({QStringLiteral("手のツールで拡大・移動。"), QStringLiteral("範囲選択で線を囲んで、動かせます。"),
                 QStringLiteral("文字はテキストツールでタップして編集。")},
                kMuted, 700),
        textBox({QStringLiteral("このノートは編集できるスタートガイドです。"), QStringLiteral("端末内に自動保存されます。"),
                 QStringLiteral("大切なノートは右上から書き出してください。")},
                kMuted, 930),
    };
    // One highlighter line under the tagline.
    QList<InkPtr> ink{std::make_shared<Ink>(QList<QPointF>{{64, 219}, {318, 219}, {490, 215}}, 0xFFBDA65C, 16,
                                            InkOptions{.marker = true})};
    // The lists are moved into the page, so `texts` and `ink` must not be used after this.
    QList<NotePagePtr> pages{std::make_shared<NotePage>(
        NotePageOptions{.paper = QStringLiteral("dots"), .ink = std::move(ink), .texts = std::move(texts)})};
    return std::make_shared<Notebook>(QStringLiteral("はじめの一冊"),
                                      NotebookOptions{.folder = QStringLiteral("スタートガイド"),
                                                      .color = 0xFF48685F,
                                                      .pages = std::move(pages)});
}

}  // namespace notes
