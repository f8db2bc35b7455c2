#pragma once

// A writer of a recording that puts down exactly the bytes a test gives it, when it gives them: torn
// lines, an arrival line without its datagram yet, a file let go of without its closing note. It holds
// the file's lock as a recorder does while it writes.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class HeldRecording {
public:
    /// Creates the recording named for `utcMicros` in `folder` and holds it; Valid() says whether it could.
    HeldRecording(const QString& folder, std::int64_t utcMicros);
    /// Lets go of the file as a killed writer does: whatever its last line.
    ~HeldRecording();
    HeldRecording(const HeldRecording&) = delete;
    HeldRecording& operator=(const HeldRecording&) = delete;

    bool Valid() const { return file_ >= 0; }
    const std::string& Name() const { return name_; }

    bool Write(std::string_view bytes);
    /// The header, as a recorder's file begins.
    bool WriteHeader();
    /// A datagram's two lines, as a recorder writes them.
    bool WriteDatagram(std::int64_t utcMicros, std::string_view sender, std::string_view bytes);
    void Release();

private:
    std::string name_;
    int file_ = -1;
};
