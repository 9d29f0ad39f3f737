#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// What may stand in a file name: the platform's own rule (on Linux, no NUL and no "/") and the
// program's safe names, which also leave out the characters other systems refuse.
namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules {

// Whether the platform refuses the character in a file name.
bool PlatformForbids(QChar c);
// Whether the name holds a character the platform refuses.
bool HasForbidden(QStringView name);
// The text with every character the platform refuses and each of \ / : * ? " < > | made "_".
QString SafeName(QStringView text);

} // namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules
