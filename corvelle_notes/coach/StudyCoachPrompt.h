#pragma once

// The "message" of a study-coach picture question: what help the chosen mode asks for,
// the rules of explanation, reading and writing mathematics and of the JSON reply, the
// previous exchange on the same material, the material and the question.

#include "coach/CoachSource.h"

#include <QString>

namespace notes {

inline constexpr int kStudyCoachPromptLimit = 2000;
inline const QString kStudyCoachPromptTooLong = QStringLiteral("送信内容が長すぎます。資料か質問を短くしてください。");

// The instruction of a mode: "answer", "hint" (for the given step), "review", "quiz" (of
// the difficulty and the count clamped to 1..5), and the general one for any other key.
QString studyCoachInstruction(int questionCount, const QString& difficulty, int hintStep, const QString& mode);

// The whole prompt; fails with a FormatError of kStudyCoachPromptTooLong when it has more
// than 2000 code points. The label of the material is cut to 80 code points.
QString studyCoachPrompt(int questionCount, const QString& difficulty, int hintStep, const QString& mode,
                         const QString& context, const QString& question, const CoachSource& source);

}  // namespace notes
