-- wrk script for bench/server_load.sh. MEMBERS_FILE names the seeder's
-- output; LOAD_KIND is "edit" (account edits) or "signin" (member sign-ins).
-- Each request picks a random member; replies without stats "ok" are counted.

local members = {}
local kind = os.getenv("LOAD_KIND") or "edit"
local failures = 0
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  for line in io.lines(os.getenv("MEMBERS_FILE")) do
    local name, password, code, id, site = line:match("(%S+) (%S+) (%S+) (%S+) (%S+)")
    members[#members + 1] = {name = name, password = password, code = code, id = id, site = site}
  end
  math.randomseed(os.time() + math.floor(os.clock() * 1000000) + #threads)
  wrk.method = "POST"
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
end

function request()
  local m = members[math.random(#members)]
  local body
  if kind == "signin" then
    body = "username=" .. m.name .. "&password=" .. m.password .. "&programver=1.0&"
  else
    body = "username=" .. m.name .. "&password=" .. m.password .. "&programver=1.0&logincode=" .. m.code ..
      "&a_username=7573657230&a_password=" .. string.format("%X", math.random(0x10000000, 0x7FFFFFFF)) ..
      "&a_question=6E756C6C&a_answer=6E756C6C&a_acc_site=" .. m.site .. "&a_id=" .. m.id ..
      "&a_type=edit&a_acc_use=796573&"
  end
  return wrk.format(nil, nil, nil, body)
end

function response(status, headers, body)
  if status ~= 200 or not body:find("<stats--ok--stats>", 1, true) then
    failures = failures + 1
  end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do
    total = total + (thread:get("failures") or 0)
  end
  io.write(string.format("RESULT %.1f %.2f %.2f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, total, summary.errors.timeout +
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status))
end
