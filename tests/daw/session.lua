-- Drives a headless Ardour session holding one MIDI track with Vantorel on it.
--   ardour7-lua session.lua create vst3|lv2 SESSION_PARENT NAME
--   ardour7-lua session.lua resave vst3|lv2 SESSION_PARENT NAME
--   ardour7-lua session.lua export vst3|lv2 SESSION_PARENT NAME EXPORT_FOLDER
-- Prints "VANTOREL-DAW-OK <mode>" as its last line when every step worked.

local mode, format, parent, name, export_folder = arg[1], arg[2], arg[3], arg[4], arg[5]
local rate = 48000
local lv2_uri = "https://vellmarch.example/plugins/vantorel"
local export_preset = "3b8e41f7-92d5-4c60-a1e8-d47f05c6b2a9"
-- At the session's default 120 bpm a beat is half a second.
local note_beats = { [60] = 1, [72] = 3 }
local export_beats = 5

local failed = false
local function check(ok, what)
	if not ok then
		print("FAIL: " .. what)
		failed = true
	end
	return ok
end

local function sleep_ms(ms) ARDOUR.LuaAPI.usleep(ms * 1000) end

local function vantorel_track()
	for t in Session:get_tracks():iter() do
		if t:name() == "Vantorel" then return t end
	end
	return nil
end

local function vantorel_plugin(track)
	local proc = track:nth_plugin(0)
	if proc:isnil() then return nil end
	return proc
end

-- Ardour connects a new track's outputs in the background; connect them here and check, so the
-- session is never saved with the track cut off from the master bus.
local function connect_to_master(track)
	local out = track:output()
	local master = Session:master_out():input()
	local ok = true
	for i = 0, 1 do
		local from, to = out:audio(i), master:audio(i)
		if not from:connected_to(to:name()) then
			from:connect(to:name())
		end
		for _ = 1, 50 do
			if from:connected_to(to:name()) then break end
			sleep_ms(20)
		end
		ok = ok and from:connected_to(to:name())
	end
	return check(ok, "the track's outputs are not connected to the master bus")
end

-- This Lua cannot make a MIDI region from nothing: record one through Ardour's virtual keyboard,
-- then replace what was recorded by exactly placed notes.
local function record_region(track)
	local engine = Session:engine()
	local keyboard = engine:get_port_by_name("x-virtual-keyboard")
	if not check(keyboard and not keyboard:isnil(), "no virtual keyboard port") then return nil end
	engine:connect("x-virtual-keyboard", track:input():midi(0):name())

	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	-- Wait on the transport, not the clock: a busy machine may start it late.
	local function wait_for(condition)
		for _ = 1, 1500 do
			if condition() then return true end
			sleep_ms(20)
		end
		return false
	end
	check(wait_for(function() return Session:actively_recording() and Session:transport_sample() > rate / 4 end),
		"the transport did not start recording")
	local port = keyboard:to_asyncmidiport()
	local parser = ARDOUR.RawMidiParser()
	local function send(bytes)
		for _, b in ipairs(bytes) do
			if parser:process_byte(b) then port:write(parser:midi_buffer(), parser:buffer_size(), 0) end
		end
	end
	send({ 0x90, 60, 100 })
	sleep_ms(200)
	send({ 0x80, 60, 0 })
	-- The region must reach past the last note and the end of the export.
	check(wait_for(function() return Session:transport_sample() > (export_beats + 2) * rate / 2 end),
		"the transport stopped before the region was long enough")
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 100 do
		if Session:transport_stopped() and not Session:actively_recording() then break end
		sleep_ms(20)
	end
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	Session:disable_record(false, false)

	for r in track:playlist():region_list():iter() do
		return r
	end
	check(false, "recording through the virtual keyboard made no region")
	return nil
end

local function place_notes(region)
	print("recorded region at " .. tostring(region:position()) .. ", length " .. tostring(region:length()))
	check(tostring(region:position()) == "b0", "the recorded region does not start at 0")
	local model = region:to_midiregion():midi_source(0):model()
	local command = model:new_note_diff_command("place notes")
	for old in ARDOUR.LuaAPI.note_list(model):iter() do command:remove(old) end
	for note, beat in pairs(note_beats) do
		command:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats(beat, 0), Temporal.Beats(1, 0), note, 127))
	end
	model:apply_command(Session, command)
	local placed = {}
	for n in ARDOUR.LuaAPI.note_list(model):iter() do
		placed[#placed + 1] = string.format("%d@%s", n:note(), tostring(n:time()))
	end
	print("notes: " .. table.concat(placed, " "))
	check(#placed == 2, "the region does not hold exactly the two placed notes")
end

local function add_track()
	local info
	if format == "vst3" then
		info = ARDOUR.LuaAPI.new_plugin_info("Vantorel", ARDOUR.PluginType.VST3)
	else
		info = ARDOUR.LuaAPI.new_plugin_info(lv2_uri, ARDOUR.PluginType.LV2)
	end
	if not check(not info:isnil(), "Ardour does not know the " .. format .. " plug-in (was it scanned?)") then return nil end
	local list = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Vantorel",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = list:front()
	if not check(track and vantorel_plugin(track), "the track carries no Vantorel") then return nil end
	print("plug-in: " .. vantorel_plugin(track):display_name() .. " (" .. format .. ")")
	return track
end

-- The parameter's value as the host sees it (VST3 only: JUCE's LV2 parameters are not ports).
local function print_parameter(track, label)
	if format ~= "vst3" then return end
	local proc = vantorel_plugin(track)
	local plugin = proc:to_insert():plugin(0)
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_label(i) == label then
			local value = ARDOUR.LuaAPI.get_processor_param(proc, i)
			print(string.format("parameter %s = %.4f", label, value))
			return value
		end
	end
	check(false, "no parameter " .. label)
end

local function do_export(track)
	local export = Session:simple_export()
	if not check(export:set_preset(export_preset), "the float WAV export preset is missing") then return end
	export:set_folder(export_folder)
	export:set_name("vantorel-" .. format)
	export:set_range(0, export_beats * rate / 2)
	check(export:check_outputs(), "the master bus has no outputs to export")
	check(export:run_export(), "the export failed")
end

if mode == "create" then
	if check(create_session(parent .. "/" .. name, name, rate), "cannot create the session") then
		local track = add_track()
		if track and connect_to_master(track) then
			local region = record_region(track)
			if region then place_notes(region) end
		end
		Session:save_state("", false, false, false, false, false)
		close_session()
	end
elseif mode == "resave" or mode == "export" then
	if check(load_session(parent .. "/" .. name, name), "cannot open the session") then
		local track = vantorel_track()
		if check(track and vantorel_plugin(track), "the reopened session lost the Vantorel track") then
			print_parameter(track, "Texture Density")
			if connect_to_master(track) then
				if mode == "resave" then
					Session:save_state("", false, false, false, false, false)
				else
					do_export(track)
				end
			end
		end
		close_session()
	end
else
	check(false, "unknown mode " .. tostring(mode))
end

if not failed then print("VANTOREL-DAW-OK " .. tostring(mode)) end
