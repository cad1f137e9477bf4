#include "tests/support/test_database.h"

#include <cstdlib>
#include <vector>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"

namespace qdtest {

namespace {
int Accept() { return 1; }
}  // namespace

bool MakeDialerDatabase(const std::string& dir) {
    ::setenv("QD_DATA_DIR", dir.c_str(), 1);
    ::setenv("QD_DATABASES_CONF", "", 1);
    ::setenv("QD_PWHASH", "min", 1);
    ::setenv("QD_CONFIG_FILE", "", 1);  // a normal installation: the local server
    ::unsetenv("QD_LINE_SIM_CONFIG");
    ::unsetenv("QD_LINE_SIM_BUS");
    sqlclient::DbInit(Accept);
    if (sqlclient::CreateDatabase("demo") != sqlclient::kDbOk) return false;
    if (sqlclient::AddAccount("demo", "DEMO", "SECRET") != sqlclient::kDbOk) return false;
    sqlclient::DbHandle h = 0;
    if (sqlclient::DbConnect(&h, "DEMO/DEMO/SECRET", 0) != sqlclient::kDbOk) return false;
    std::vector<std::string> statements = SchemaStatements(SchemaBackend::kSqlite);
    // A configured device: dialing asks nothing.
    statements.push_back("insert into usersettings (staff_rep, setting_key, setting_value) values ('DEMO', 'ID', '0')");
    bool ok = true;
    for (const std::string& s : statements) ok = ok && sqlclient::DbExecute(h, s.c_str(), 0) == sqlclient::kDbOk;
    ok = ok && sqlclient::DbCommit(h) == sqlclient::kDbOk;
    sqlclient::DbDisconnect(h);
    return ok;
}

}  // namespace qdtest
