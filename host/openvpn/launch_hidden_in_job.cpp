#include "host/openvpn/launch_hidden_in_job.h"

namespace host {

bool LaunchHiddenInJob(platform::Platform& platform, const std::u16string& command_line,
                       const std::u16string& working_directory, platform::Platform::JobHandle job,
                       platform::Platform::ProcessHandle* process) {
  platform::Platform::ProcessHandle started = 0;
  platform::Platform::ThreadHandle thread = 0;
  if (!platform.CreateHiddenSuspendedProcess(command_line, working_directory, &started, &thread))
    return false;
  if (job) platform.AssignProcessToJob(job, started);
  platform.ResumeThread(thread);
  platform.CloseThread(thread);
  *process = started;
  return true;
}

}  // namespace host
