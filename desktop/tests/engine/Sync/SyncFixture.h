#pragma once

#include "engine/Sync/DataSync.h"

#include "support/engine/ScriptedRows.h"
#include "engine/Sync/SyncTesting.h"
#include "support/engine/ValueBuilders.h"

#include <memory>

// dbo.Orders (Id int identity, Code nvarchar(10), Title nvarchar(50)) keyed by Id, with two
// foreign keys that are switched (one trusted, one not) and one disabled; an enabled and a
// disabled trigger on it and one on another table; scripted sides to read it from.
namespace Tessary::Rowsmith::Testing {

inline Sql::Schema::ForeignKeyInfo Key(const char* name, bool disabled, bool notTrusted)
{
    Sql::Schema::ForeignKeyInfo key;
    key.Name = S(name);
    key.IsDisabled = disabled;
    key.IsNotTrusted = notTrusted;
    return key;
}

inline Sql::Schema::TriggerInfo Trigger(const char* name, const char* parent, bool disabled)
{
    Sql::Schema::TriggerInfo trigger;
    trigger.Schema = S("dbo");
    trigger.Name = S(name);
    trigger.Parent = S(parent);
    trigger.IsDisabled = disabled;
    return trigger;
}

inline Sql::Schema::TableInfo Orders()
{
    auto id = Column(S("Id"), S("int"), false);
    id.IsIdentity = true;
    auto table = Table(S("dbo"), S("Orders"), {id, Column(S("Code"), S("nvarchar(10)")), Column(S("Title"), S("nvarchar(50)"))},
                       {Index(S("PK_Orders"), {S("Id")}, true)});
    table.ForeignKeys = {Key("FK_Orders_Customers", false, false), Key("FK_Orders_Regions", false, true),
                         Key("FK_Orders_Old", true, false)};
    return table;
}

inline Sql::Schema::DatabaseSchema OrdersSchema()
{
    auto schema = Database(S("tgt"), {Orders()});
    schema.Triggers = {Trigger("trg_Orders_Audit", "dbo.Orders", false), Trigger("trg_Orders_Old", "dbo.Orders", true),
                       Trigger("trg_Other", "dbo.Other", false)};
    return schema;
}

struct Sides {
    std::shared_ptr<ScriptLog> log = std::make_shared<ScriptLog>();
    ScriptedConnection source{S("source"), log};
    ScriptedConnection target{S("target"), log};

    // One table's rows on each side, in key order.
    void Answer(QList<DataRow> sourceRows, QList<DataRow> targetRows)
    {
        source.Answer(std::move(sourceRows));
        target.Answer(std::move(targetRows));
    }
    // Orders with one row to delete (3), one to update (2) and one to insert (4).
    void AnswerOrders()
    {
        Answer({Row({Int(1), Text(u"A"), Text(u"one")}), Row({Int(2), Text(u"B"), Text(u"two-new")}),
                Row({Int(4), Text(u"D"), Text(u"four")})},
               {Row({Int(1), Text(u"A"), Text(u"one")}), Row({Int(2), Text(u"B"), Text(u"two")}),
                Row({Int(3), Text(u"C"), Text(u"three")})});
    }
};

} // namespace Tessary::Rowsmith::Testing
