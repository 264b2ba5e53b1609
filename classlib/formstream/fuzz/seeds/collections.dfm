object A: T
  Items = <
    item [7]
      Caption = 'x'
      Sub = <
        item [-70000]
          Deep = (1 (2))
        end>
    end>
  object B: U [3]
  end
end
