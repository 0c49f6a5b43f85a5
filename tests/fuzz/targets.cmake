# The fuzz targets: each name (tests/fuzz/corpus/<name>) and its entry point in targets.h. Read by
# the fuzz tree that builds them and by the test tree that replays them.
set(ORVEX_FUZZ_ENTRIES
  profile profileBody vpn_config vpnConfigBody telegram telegramBody tickets ticketsBody
  error_detail errorBody singbox_config singboxConfig singbox_output singboxOutput)
