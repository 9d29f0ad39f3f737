#pragma once

#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlDataReader.h"

namespace Tessary::Bench {

// Both streams read in turn, as the merge reads them, without looking at the values: the floor
// every compare is held against.
inline void ReadBothStreams(Platform::SqlClient::SqlCommand& source, Platform::SqlClient::SqlCommand& target)
{
    source.SetCommandTimeout(0);
    target.SetCommandTimeout(0);
    auto sr = source.ExecuteReader();
    auto tr = target.ExecuteReader();
    bool moreSource = true, moreTarget = true;
    while (moreSource || moreTarget) {
        if (moreSource)
            moreSource = sr->Read();
        if (moreTarget)
            moreTarget = tr->Read();
    }
}

} // namespace Tessary::Bench
