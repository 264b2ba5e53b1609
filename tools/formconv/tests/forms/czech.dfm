inherited FormKalkulacka: TFormKalkulacka [0]
  Caption = 'Kalkula'#269'ka'
  Font.Style = []
  Hint = 'P'#345'i'#269't'#225'n'#237' a od'#269#237't'#225'n'#237' ' +
    #269#237'sel'
  inline FrameDisplej: TFrameDisplej [1]
    Caption = 'Displej'
  end
  object ButtonVymazat: TButton
    Caption = 'Vymaza'#357
    Tag = 0
  end
end
