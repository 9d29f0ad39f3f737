#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// What the platform refuses in a file name (on Linux, NUL and "/"); the names the program proposes
// are made safe everywhere by Services::SafeName.
namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules {

// Whether the platform refuses the character in a file name.
bool PlatformForbids(QChar c);
// Whether the name holds a character the platform refuses.
bool HasForbidden(QStringView name);

} // namespace Tessary::Rowsmith::Desktop::ViewModels::FileNameRules
