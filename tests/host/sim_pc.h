// A fresh simulated PC for each test, with drives over temporary folders and
// the program's own state as it is when DOS loads the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

class SimPc : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh PC for the next case of a table: this one's windows and folder
    // go, then the fixture's SetUp runs again.
    void fresh();

    // A drive over a fresh folder; C: is mounted already, current drive.
    std::filesystem::path mount(char drive);
    // Host path of `dos_path` ("C:\COMM\X.DAT") on a mounted drive.
    std::filesystem::path host(const std::string& dos_path) const;
    void write_file(const std::string& dos_path, const std::string& bytes) const;
    std::string read_file(const std::string& dos_path) const;
    bool exists(const std::string& dos_path) const;
    // The names in a directory of a mounted drive, sorted.
    std::string listing(const std::string& dos_directory) const;
    void make_directory(const std::string& dos_path) const;
    // Where the sim writes the screen snapshots of a key script.
    std::string dump_prefix() const { return (root_ / "SNAP").string(); }

private:
    std::filesystem::path root_;
};

}  // namespace testing_support
