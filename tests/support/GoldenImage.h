#pragma once

// Golden images: a test compares what it renders with an image stored in the source
// tree. A test run never writes a stored image. With QV_GOLDEN_OUTPUT=<folder> set, a
// rendered image that does not match its golden (or has none) is put into that folder,
// beside a note naming the golden it is for; scripts/update-goldens runs the tests that
// way and moves those images over the goldens, telling what changed.

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

// Whether a rendered image agrees with the stored one (same size given); the message
// of a failure says by how much they differ.
using ImageAgreement = std::function<::testing::AssertionResult(const QImage& rendered, const QImage& stored)>;

// Compares `rendered` with the golden "<goldenFolder>/<name>.png". Fails when the golden
// is missing, when the sizes differ, when `agree` says no, and always when the retired
// switch QV_UPDATE_GOLDENS is set (goldens are rewritten by scripts/update-goldens).
::testing::AssertionResult matchesGolden(const QImage& rendered, const QString& goldenFolder, const QString& name,
                                         const ImageAgreement& agree);

}  // namespace testing_support
