-- wrk script for the nginx ceiling in bench/server_load.sh: the same POST
-- shape, answered by a fixed reply of the member server's reply size.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "username=62656E6368&password=00&programver=1.0&"

function done(summary, latency, requests)
  io.write(string.format("RESULT %.1f %.2f %.2f 0 %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.errors.timeout +
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status))
end
