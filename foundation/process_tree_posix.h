// The process tree of one run on the host port, taken from /proc.
//
// Ending a tree. A group kill is not enough: Ninja starts each command in a process
// group of its own, so the compilers of a cancelled build would outlive it. The tree is
// every descendant of the run's child, by parent links. The program is a child
// subreaper, so a descendant whose parent died is handed to us rather than to init and
// is found again: the tree keeps every process it has seen, by pid and start time, and
// takes in our adopted children that sit in one of the tree's process groups.
//
// Reaping. A subreaper must reap what it adopts, but other parts of the program wait
// for children of their own (the film code's FFmpeg, other runs on other threads), so
// the tree never waits for "any child": it waits by pid, and only for processes of its
// own that /proc shows as our children. Those are descendants of the run's child, or
// adopted processes in a group of this tree, never a process the program started
// elsewhere: those have parents outside the tree and sit in the program's own group or
// in groups of their own. The run's child itself is not reaped here: the runner reaps
// it last, after its tree, since while its zombie stands its pid and process-group
// number cannot be handed to anyone else.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <sys/types.h>
#include <vector>

namespace vk {

// How long the runner waits for killed processes to be gone before it gives up on
// reaping them.
inline constexpr auto kKillWait = std::chrono::milliseconds(5000);

// Descendants that lose their parent come to us instead of init; process-wide, set
// once.
void become_subreaper();

// One process as /proc/<pid>/stat shows it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;
    unsigned long long start = 0; // clock ticks after boot: tells a reused pid apart
    bool ended() const { return state == 'Z' || state == 'X'; }
};

// False when the process is gone or its entry cannot be read. Safe after fork() in a
// program with threads (no allocation, no lock).
bool read_process_entry(pid_t pid, ProcessEntry& entry);

// The processes of one run's tree: the child (the root), every descendant seen so far
// and our adopted children in one of the tree's groups.
class ProcessTree {
  public:
    explicit ProcessTree(pid_t root);

    struct State {
        bool running = false; // a member other than the root has not ended
        bool pending = false; // a member other than the root is still to be reaped
    };

    // Takes in what /proc shows of the tree now and reaps the members we adopted that
    // have ended.
    State refresh();

    // Sends the signal to the root's group and to every member that has not ended, as
    // the last refresh saw them.
    void signal(int sig) const;

    // SIGKILL to everything of the tree, then the members are reaped as they end.
    void kill();

    // The end of a run whose child ended on its own: SIGKILL to the child's group, and
    // the members of that group it left behind, which come to us, are reaped. Only our
    // own children are read from /proc here, which costs far less than the whole list.
    void killGroup();

  private:
    void takeInNewMembers(const std::map<pid_t, const ProcessEntry*>& byPid);
    bool inTree(pid_t pid, const std::map<pid_t, const ProcessEntry*>& byPid) const;

    pid_t root_;
    pid_t self_;
    pid_t ownGroup_;
    std::map<pid_t, unsigned long long> members_; // pid to start time
    std::set<pid_t> groups_;
    std::vector<ProcessEntry> now_;
};

} // namespace vk
