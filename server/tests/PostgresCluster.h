// A throwaway PostgreSQL cluster for the tests: initdb in a temporary folder, listening on
// 127.0.0.1 and a free port, removed again at the end of the test program.
#pragma once

#include <memory>
#include <string>

namespace hoops::server::test {

class PostgresCluster {
  public:
    // The cluster of this test program, started at the first call. Null when the
    // PostgreSQL server programs are not installed (`whyMissing` then says so); a cluster
    // that is installed but fails to start throws.
    static PostgresCluster* shared(std::string& whyMissing);
    // Stops the shared cluster if it was started.
    static void stopShared();

    // A cluster of its own in a new folder under `parent`; `synced`: commits wait for the
    // disk, as PostgreSQL's defaults have it (the shared cluster skips its syncs). Null when
    // the server programs are not installed (`whyMissing` says so).
    static std::unique_ptr<PostgresCluster> start(bool synced, const std::string& parent,
                                                  std::string& whyMissing);

    ~PostgresCluster();

    // A new, empty database's URL.
    std::string freshDatabase();

    // The URL of the cluster's "postgres" database, for looking at what was stored.
    std::string adminUrl() const;

  private:
    PostgresCluster(const std::string& binaries, bool synced, const std::string& parent);
    std::string setupLog() const;  // where initdb and pg_ctl write

    std::string mBinaries;
    std::string mFolder;
    int mPort = 0;
    int mDatabases = 0;
};

}  // namespace hoops::server::test
