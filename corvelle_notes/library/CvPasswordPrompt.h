#pragma once

// The password prompt of a protected note file: a sheet titled "ファイルのパスワード" with one
// hidden field ("パスワード") that has the focus at once. Enter and "開く" answer the field's
// text (an empty one too: the decoder judges it); "キャンセル" and the close button answer
// nothing.

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace notes {

QFuture<std::optional<QString>> askCvPassword(QWidget* context);

// The sheet's content: what askCvPassword puts in a form sheet.
QWidget* makeCvPasswordSheet();

}  // namespace notes
