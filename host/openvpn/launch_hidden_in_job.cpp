/*
 * Starts a process suspended, so that it is in the job before its first instruction runs and can't
 * start children outside it.
 */
#include "host/openvpn/launch_hidden_in_job.h"

namespace host {

OwnedProcess LaunchHiddenInJob(platform::Platform& platform, const std::u16string& command_line,
                               const std::u16string& working_directory,
                               const platform::Platform::Environment& environment,
                               platform::Platform::JobHandle job) {
  platform::Platform::ProcessHandle started = 0;
  platform::Platform::ThreadHandle thread = 0;
  if (!platform.CreateHiddenSuspendedProcess(command_line, working_directory, environment, &started,
                                             &thread))
    return {};
  // Both handles get owners before any further step, so the thread handle is closed on return
  // while the process handle passes to the caller.
  OwnedProcess process(platform, started);
  const OwnedThreadHandle first_thread(platform, thread);
  if (job) platform.AssignProcessToJob(job, process.get());
  platform.ResumeThread(first_thread.get());
  return process;
}

}  // namespace host
