#pragma once
// A scratch folder removed with everything in it at the end of a test.

#include <cstdlib>
#include <string>
#include <wx/dir.h>
#include <wx/filename.h>

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/quietlight-test-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
